#include "doctor.hpp"

namespace quillstead {

Result<DoctorReport, CheckError> run_doctor(const std::filesystem::path& root) {
  auto config = load_config(root);
  if (!config) {
    return fail(std::move(config).error());
  }
  auto graph = load_repository_graph(root);
  if (!graph) {
    return fail(std::move(graph).error());
  }
  return DoctorReport{enabled_adapter_names(*config), graph->node_count()};
}

} // namespace quillstead
