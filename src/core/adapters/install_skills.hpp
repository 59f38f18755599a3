#pragma once

// The installation's skills: each skill of the configured suites as a
// SKILL.md file in the tool's skills folder.

#include "adapters/install.hpp"
#include "util/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillstead {
class WritePlan;
}

namespace quillstead::adapters {

// Plans every skill whose file is missing or differs, with the configuration as
// the plan leaves it (every suite pin known); returns their names in
// installation order.
Result<std::vector<std::string>, InstallError> plan_skills(WritePlan& plan,
                                                           std::string_view skills_directory);

} // namespace quillstead::adapters
