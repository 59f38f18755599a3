#pragma once

// The installation's record in quillstead.yaml: the tool under `adapters:` set
// to true, which `update` and `doctor` read back.

#include "adapters/install.hpp"
#include "util/result.hpp"

#include <string_view>

namespace quillstead {
class WritePlan;
}

namespace quillstead::adapters {

// Plans the tool's record as enabled; true when the file is to be rewritten.
Result<bool, InstallError> record_adapter(WritePlan& plan, std::string_view tool_name);

} // namespace quillstead::adapters
