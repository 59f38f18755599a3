#pragma once

// The built-in suite "recommended@1".

#include "skill.hpp"
#include "standard.hpp"
#include "util/result.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace quillstead::suite {

std::span<const std::string_view> recommended_v1_standard_ids();
std::span<const std::string_view> recommended_v1_skill_ids();

// The 31 standards in suite order, or the first error met.
Result<std::vector<Standard>, StandardError> recommended_v1();

// The 31 skills in suite order.
std::vector<Skill> recommended_v1_skills();

} // namespace quillstead::suite
