// Compiled against one engine floor with one header named by the build: it
// must compile for a header of that floor or one below, and must not for a
// header of a floor above.
#include MIRRAPEL_PROBE_HEADER

int mirrapelIncludeProbe() { return 0; }
