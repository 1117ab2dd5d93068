// What a double-click in a query result leads to, decided from values alone: the result list's
// data object, the clicked object's name, the clicked column's header text as it reads now (after
// any stored layout) and the clicked cell's stored value.
//
// A certificate number cell of the receiving, supplier and goods lists opens that certificate's
// picture window ("number,kind"); a column headed as a supplier or manufacturer opens the pictures
// of that party ("supc_,value" or "fac_,value"); a sheet number of the receiving lists opens a new
// receiving sheet filtered to that sheet ("I" and the number). The certificate and owner tests
// both run, so a certificate column re-labelled with an owner heading opens both windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value/value.h"

namespace queries {

struct DrillDownInput {
    std::string_view dataobject;  // DataObject of the result list
    std::string_view clicked;     // name of the clicked object ("datawindow" on empty space)
    rt::String header_text;       // the header text object's text (name + "_t"), as Describe answers it
    rt::String cell;              // the clicked column's stored value on the clicked row
};

struct DrillDownStep {
    enum class Kind { OpenShared, OpenSheet, Message };
    Kind kind;
    std::string target;  // window class, or the message text
    rt::String parm;     // the window parameter
    friend bool operator==(const DrillDownStep&, const DrillDownStep&) = default;
};

inline constexpr std::string_view kPictureWindow = "w_pic_quov";
inline constexpr std::string_view kOwnerPictureWindow = "w_pic_quov_all";
inline constexpr std::string_view kReceivingSheet = "w_base_browse_quov";
inline constexpr std::string_view kNoCertificateNumber = "请输入正确的证件编码";

// The steps of one double-click, in order; empty when nothing happens. A message step ends the
// list: an empty certificate number opens nothing. An empty or null sheet number opens nothing
// either ("I" alone would list every receiving line).
std::vector<DrillDownStep> drill_down(const DrillDownInput& in);

// The picture kind of a certificate number cell, or "" when the cell is none.
std::string_view certificate_kind(std::string_view dataobject, std::string_view column);

// "fac_" or "supc_" for an owner heading (surrounding blanks ignored), "" for any other text.
std::string_view owner_prefix(const rt::String& header_text);

}  // namespace queries
