#include <QtGlobal>

// The resources live in a static library: registering them from a file that
// every program links keeps the linker from dropping them.
static void registerResources()
{
    Q_INIT_RESOURCE(brimlet);
    Q_INIT_RESOURCE(brimlet_generated);
}

namespace {
struct ResourceRegistrar
{
    ResourceRegistrar() { registerResources(); }
};
const ResourceRegistrar registrar;
} // namespace

void ensureResourcesRegistered()
{
    // Referenced by core's start-up so that this object file is always linked.
    (void)registrar;
}
