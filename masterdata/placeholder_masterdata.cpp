// Placeholder so the masterdata library has a translation unit until its windows land.
namespace { [[maybe_unused]] int unused_masterdata = 0; }
