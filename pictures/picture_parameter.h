// The texts the picture windows are opened with, taken apart.
//
// A certificate's pictures: "number,kind". A kind never holds a comma, so the text is cut at its
// last comma and a number holding one still finds its pictures. A text without a comma is all
// number, with an empty kind.
//
// An owner's pictures: "prefix,owner" with the prefix "supc_" or "fac_". A prefix never holds a
// comma while a name may, so that text is cut at its first comma; without one it is all prefix,
// with an empty owner.
//
// An absent (null) text gives null parts; the windows fill in what they show for it.
#pragma once

#include "runtime/value/value.h"

namespace pictures {

struct CertificateParameter {
    rt::String number;
    rt::String kind;
};

struct OwnerParameter {
    rt::String prefix;
    rt::String owner;
};

CertificateParameter split_certificate_parameter(const rt::String& parm);
OwnerParameter split_owner_parameter(const rt::String& parm);

}  // namespace pictures
