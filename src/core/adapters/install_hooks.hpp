#pragma once

// The installation's hook entries: one per event the tool answers, added to
// the tool's hook file in the layout of the tool's protocol, the file written
// back whole only when it lacked one and a rewrite keeps all it says.

#include "adapter_kinds.hpp"
#include "adapters/install.hpp"
#include "util/result.hpp"

namespace quillstead {
class WritePlan;
}

namespace quillstead::adapters {

// Plans an entry for each event the tool answers; true when the file is to be written.
Result<bool, InstallError> wire_hooks(WritePlan& plan, const AdapterToolRow& tool);

} // namespace quillstead::adapters
