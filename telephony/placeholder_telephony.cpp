// Placeholder so the telephony library has a translation unit until its windows land.
namespace { [[maybe_unused]] int unused_telephony = 0; }
