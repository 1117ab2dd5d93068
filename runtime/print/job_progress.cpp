// The maker of job progress displays (see job_progress.h).
#include "runtime/print/job_progress.h"

#include <utility>

namespace rt {

namespace {

// A function-local static, so the maker exists on first use whatever the order of static
// initialisation; it stays empty until set_job_progress_maker installs one.
JobProgressMaker& installed_maker() {
    static JobProgressMaker maker;
    return maker;
}

}  // namespace

void set_job_progress_maker(JobProgressMaker maker) {
    // Replaces any earlier maker; installing an empty function makes later jobs show nothing
    // again.
    installed_maker() = std::move(maker);
}

std::unique_ptr<JobProgress> begin_job_progress(const std::string& title, const std::string& text,
                                                int total) {
    const JobProgressMaker& maker = installed_maker();
    // With no maker installed this answers nullptr instead of calling an empty std::function,
    // which would throw.
    return maker ? maker(title, text, total) : nullptr;
}

}  // namespace rt
