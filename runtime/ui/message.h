// The message object: how a window hands parameters to the window it opens and how a closing
// window hands its answer back. Values stay until overwritten.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <variant>

#include "runtime/value/value.h"

namespace rt {

// Base of the module's structures (records passed whole between windows).
struct Structure {
    virtual ~Structure() = default;
};

// A structure (shared copy), a window or a control (not owned; empty once it is gone).
class PowerObjectRef {
public:
    PowerObjectRef() = default;
    PowerObjectRef(std::shared_ptr<Structure> s) : v_(std::move(s)) {}
    PowerObjectRef(QObject* o) : v_(QPointer<QObject>(o)) {}

    bool is_null() const;
    // The structure when it is one of type T, else nullptr.
    template <class T>
    std::shared_ptr<T> structure() const {
        if (auto p = std::get_if<std::shared_ptr<Structure>>(&v_)) return std::dynamic_pointer_cast<T>(*p);
        return nullptr;
    }
    // The window or control when it is (still) one of type T, else nullptr.
    template <class T>
    T* object() const {
        if (auto p = std::get_if<QPointer<QObject>>(&v_)) return dynamic_cast<T*>(p->data());
        return nullptr;
    }

private:
    std::variant<std::monostate, std::shared_ptr<Structure>, QPointer<QObject>> v_;
};

// A parameter of OpenWithParm, OpenSheetWithParm or CloseWithReturn.
using Parm = std::variant<String, double, PowerObjectRef>;

struct Message {
    String StringParm;
    double DoubleParm = 0;
    PowerObjectRef PowerObjectParm;

    // Stores a parameter in its own field; the other fields keep their values.
    void set(const Parm& p);
};

}  // namespace rt
