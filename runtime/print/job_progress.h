// A long job's progress as the person sees it, with a Cancel button (a print, pages laid out, an
// export). The window layer makes them (its dialog service's cancel dialog, Dialogs::begin_job);
// the print jobs of this layer that have no caller to show one (the line print jobs) begin theirs
// through a maker the window layer installs, so that this layer stays below the windows.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rt {

// Shown from its making until destroyed.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    // Before each step: `done` of `total` finished (`total` 0: not known in advance, the display
    // only shows that the job is going on). It may run events (the windows paint). False once the
    // person cancelled.
    virtual bool step(int done, int total) = 0;
    // Says what the job has come to (the pages laid out so far, say) in place of the text it
    // began with.
    virtual void set_text(const std::string& text) { (void)text; }
};

// Makes the display of a job titled `title`, beginning with `text`, of `total` steps (0: not known).
using JobProgressMaker =
    std::function<std::unique_ptr<JobProgress>(const std::string& title, const std::string& text, int total)>;

// The maker of the displays begin_job_progress answers; the window layer installs the program's.
void set_job_progress_maker(JobProgressMaker maker);
// A display from the installed maker; nullptr when there is none or it made none (the job then
// shows nothing and cannot be cancelled).
std::unique_ptr<JobProgress> begin_job_progress(const std::string& title, const std::string& text, int total);

}  // namespace rt
