#pragma once

// A quick health check: the configuration and every standard load cleanly.

#include "check.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quillstead {

struct DoctorReport {
  std::vector<std::string> adapters_enabled; // ascending byte order
  std::size_t standard_count = 0;
};

Result<DoctorReport> run_doctor(const std::filesystem::path& root);

} // namespace quillstead
