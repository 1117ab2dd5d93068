/*
 * Adds the page set-up dialog to the class registry under its own class name, paired with the
 * response window's class name and a factory that makes a new dialog.
 */
#include "report/pagesetup/register_page_set_dialog.h"

#include <string>

#include "report/pagesetup/pub_w_report_page_set_quov.h"
#include "runtime/ui/app_context.h"

namespace pagesetup {

void register_page_set_dialog(rt::ClassRegistry& registry) {
    registry.add({std::string(pub_w_report_page_set_quov::rt_class),
                  std::string(framework::w_response_qv::rt_class),
                  [] { return static_cast<rt::Window*>(new pub_w_report_page_set_quov()); }});
}

}  // namespace pagesetup
