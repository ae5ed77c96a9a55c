#pragma once

// The heavy tests run at full size in the normal build. Under the sanitizers
// every allocation is watched and the same work takes many times longer, so
// there they run a fifth of it: the same paths, fewer rows.
#ifdef VARDECK_SANITIZED
constexpr int ScaleDivisor = 5;
#else
constexpr int ScaleDivisor = 1;
#endif
