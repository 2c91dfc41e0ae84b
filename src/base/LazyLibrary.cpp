#include "base/LazyLibrary.h"

#include "base/KvError.h"

#include <dlfcn.h>

namespace KorvaneFunctions {

void* LazyLibrary::symbol(const char* name) {
    QMutexLocker hold(&m_lock);
    if (!m_handle) {
        // RTLD_LOCAL: its names stay out of the global scope, where the
        // stubs of the same names are.
        m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            Raise(Err::FileNotFound, QStringLiteral("Bibliothèque introuvable : %1 (%2)")
                                         .arg(QString::fromLocal8Bit(m_soname), QString::fromLocal8Bit(::dlerror())));
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address)
        Raise(Err::EntryPointNotFound, QStringLiteral("Point d'entrée %1 introuvable dans la bibliothèque %2")
                                           .arg(QLatin1String(name), QString::fromLocal8Bit(m_soname)));
    return address;
}

}  // namespace KorvaneFunctions
