# QUILLSTEAD_SANITIZE builds everything with AddressSanitizer and UBSan.
if(QUILLSTEAD_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()
