// Placeholder so the sales library has a translation unit until its windows land.
namespace { [[maybe_unused]] int unused_sales = 0; }
