/*
 * Loads the repository and, once it loads, reports the enabled adapter names and the graph's
 * standard count.
 */
#include "doctor.hpp"

namespace quillstead {

Result<DoctorReport> run_doctor(const std::filesystem::path& root) {
  TRY_ASSIGN(const LoadedRepository repository, load_repository(root));
  return DoctorReport{enabled_adapter_names(repository.config), repository.graph.node_count()};
}

} // namespace quillstead
