#include "directory/SaslPlugins.h"

#include <sasl/sasl.h>

namespace directory {

namespace {

// Asked for each file of the plugin directory before it is loaded: the
// plugins are passed over, any other file the library reads is its own
// business.
int refusePlugins(void*, const char*, sasl_verify_type_t type)
{
    return type == SASL_VRFY_PLUGIN ? SASL_CONTINUE : SASL_OK;
}

using Callback = int (*)();

template <typename Function> Callback callback(Function* function)
{
    // The library calls each callback with the arguments of its kind.
    return reinterpret_cast<Callback>(reinterpret_cast<void (*)()>(function));
}

} // namespace

void skipSaslPlugins()
{
    static const sasl_callback_t callbacks[] = {
        {SASL_CB_VERIFYFILE, callback(refusePlugins), nullptr},
        {SASL_CB_LIST_END, nullptr, nullptr},
    };
    // Once per process. Should the library refuse to start, libldap starts
    // it later with the library's defaults, as it always did.
    static const int started = sasl_client_init(callbacks);
    (void)started;
}

} // namespace directory
