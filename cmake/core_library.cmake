# The core library, built the same way for the program and the tests
# (src/CMakeLists.txt) and for the fuzz targets (fuzz/CMakeLists.txt): its
# sources, listed by hand so that adding a file is a visible change, and the
# catalog documents embedded at build time, both as text and compiled.

set(QUILLSTEAD_TOP "${CMAKE_CURRENT_LIST_DIR}/..")

set(quillstead_core_sources
  src/core/adapter_kinds.cpp
  src/core/check.cpp
  src/core/compiled_catalog.cpp
  src/core/config.cpp
  src/core/config_edit.cpp
  src/core/config_text.cpp
  src/core/doctor.cpp
  src/core/graph.cpp
  src/core/home_folder.cpp
  src/core/init.cpp
  src/core/inventory.cpp
  src/core/keyword_forms.cpp
  src/core/ownership.cpp
  src/core/repository_root.cpp
  src/core/resolve.cpp
  src/core/selection.cpp
  src/core/selectors.cpp
  src/core/skill.cpp
  src/core/standard.cpp
  src/core/suite.cpp
  src/core/suite_changes.cpp
  src/core/text_list.cpp
  src/core/update.cpp
  src/core/write_plan.cpp
  src/core/written_paths.cpp
  src/core/diagnostics/answer_size_warnings.cpp
  src/core/diagnostics/check_all.cpp
  src/core/diagnostics/config_warnings.cpp
  src/core/diagnostics/document_parts.cpp
  src/core/diagnostics/document_position.cpp
  src/core/diagnostics/document_warnings.cpp
  src/core/diagnostics/folder_files.cpp
  src/core/diagnostics/warning_text.cpp
  src/core/diagnostics/warnings.cpp
  src/core/adapters/answer.cpp
  src/core/adapters/claude_code_protocol.cpp
  src/core/adapters/context_limit.cpp
  src/core/adapters/copilot_cli_protocol.cpp
  src/core/adapters/hook_file_json.cpp
  src/core/adapters/hook_input.cpp
  src/core/adapters/install.cpp
  src/core/adapters/install_config.cpp
  src/core/adapters/install_hooks.cpp
  src/core/adapters/install_skills.cpp
  src/core/adapters/session_index.cpp
  src/core/adapters/session_state.cpp
  src/core/adapters/tool_call_paths.cpp
  src/core/adapters/tool_protocol.cpp
  src/core/util/closest_name.cpp
  src/core/util/contained_path.cpp
  src/core/util/file_lock.cpp
  src/core/util/file_io.cpp
  src/core/util/float_format.cpp
  src/core/util/git_directory.cpp
  src/core/util/glob.cpp
  src/core/util/glob_walk.cpp
  src/core/util/json_text.cpp
  src/core/util/user_account.cpp
  src/core/util/utf8.cpp
  src/core/util/yaml_reader.cpp
  src/core/util/yaml_simple_reader.cpp
  src/core/util/yaml_writer.cpp
)

# The catalog compiler: the document parsers and what they use, built once more
# into a program of their own that runs at build time (the core library cannot
# be linked into it, since the core holds the compiler's output).
set(quillstead_catalog_compiler_sources
  src/catalog_compiler/catalog_compiler.cpp
  src/catalog_compiler/catalog_source.cpp
  src/core/skill.cpp
  src/core/standard.cpp
  src/core/text_list.cpp
  src/core/diagnostics/document_position.cpp
  src/core/util/file_io.cpp
  src/core/util/utf8.cpp
  src/core/util/yaml_reader.cpp
  src/core/util/yaml_simple_reader.cpp
)

# quillstead_core_library(<target>): a static library of the core sources and
# the embedded catalog, with src/core as its public include folder. Callers add
# their own compile options (warnings, sanitizers) and YAML/PCRE2 linkage. The
# catalog compiler that it runs is the program <target>_catalog_compiler.
function(quillstead_core_library target)
  # The catalog is every file below catalog/ (one folder per suite); a new
  # document is picked up when CMake runs again.
  file(GLOB_RECURSE catalog_documents CONFIGURE_DEPENDS "${QUILLSTEAD_TOP}/catalog/*")
  list(TRANSFORM quillstead_catalog_compiler_sources PREPEND "${QUILLSTEAD_TOP}/"
    OUTPUT_VARIABLE compiler_sources)
  add_executable(${target}_catalog_compiler ${compiler_sources})
  target_include_directories(${target}_catalog_compiler PRIVATE "${QUILLSTEAD_TOP}/src/core")
  target_link_libraries(${target}_catalog_compiler PRIVATE PkgConfig::YAML)
  set(compiled_source "${CMAKE_CURRENT_BINARY_DIR}/compiled_catalog_data.cpp")
  add_custom_command(
    OUTPUT "${compiled_source}"
    COMMAND ${target}_catalog_compiler "${compiled_source}" "${QUILLSTEAD_TOP}/catalog"
    DEPENDS ${target}_catalog_compiler ${catalog_documents}
    COMMENT "Compiling the built-in catalog")

  list(TRANSFORM quillstead_core_sources PREPEND "${QUILLSTEAD_TOP}/" OUTPUT_VARIABLE sources)
  add_library(${target} STATIC ${sources} "${compiled_source}")
  target_include_directories(${target} PUBLIC "${QUILLSTEAD_TOP}/src/core")
  target_link_libraries(${target} PUBLIC nlohmann_json::nlohmann_json)
endfunction()
