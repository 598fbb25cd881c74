// Placeholder so the reports library has a translation unit until its windows land.
namespace { [[maybe_unused]] int unused_reports = 0; }
