#pragma once
// A shared library opened on the first call into it. The program links the
// stubs of src/base/lazy/ instead of the client libraries an embedded start
// never calls (HTTP, the database servers' clients, workbooks, barcodes):
// those, and what they pull in, are then neither mapped nor relocated at start.
#include <QMutex>

namespace KorvaneFunctions {

class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of one of the library's functions, the library opened on
    // the first call; raises FileNotFound when it cannot be opened and
    // EntryPointNotFound when it lacks the function.
    void* symbol(const char* name);
    const char* soname() const { return m_soname; }

private:
    const char* m_soname;
    QMutex m_lock;
    void* m_handle = nullptr;
};

template <typename Function>
Function LazyFunction(LazyLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.symbol(name));
}

}  // namespace KorvaneFunctions

// In a stub: `real`, the library's own function of the stub's name, looked up
// once. The stub's declaration comes from the library's header, so a
// signature that drifts from it does not compile.
#define QV_LAZY_REAL(library, function) \
    static const auto real = KorvaneFunctions::LazyFunction<decltype(&function)>(library, #function)
