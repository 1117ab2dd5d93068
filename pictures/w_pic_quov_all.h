// The pictures of all certificates of one supplier or manufacturer: opened with "supc_,code or
// name" or "fac_,name" (see picture_parameter.h). It lists every stored picture whose number is one
// of the party's certificate numbers (for a supplier its hygiene, production, quality and tax
// certificates, not its business licence) and whose kind begins with the prefix, each once, and
// works on them as the certificate window does.
#pragma once

#include "pictures/picture_window.h"

namespace pictures {

class w_pic_quov_all : public picture_window {
public:
    static constexpr std::string_view rt_class = "w_pic_quov_all";
    w_pic_quov_all();
    std::string_view ClassName() const override { return rt_class; }

protected:
    void show_parm(const rt::String& text) override;
};

}  // namespace pictures
