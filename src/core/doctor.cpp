#include "doctor.hpp"

namespace quillstead {

Result<DoctorReport, CheckError> run_doctor(const std::filesystem::path& root) {
  auto repository = load_repository(root);
  if (!repository) {
    return fail(std::move(repository).error());
  }
  return DoctorReport{enabled_adapter_names(repository->config), repository->graph.node_count()};
}

} // namespace quillstead
