/* avrdude looks for avrdude.conf beside its own executable first; a page has no executable path,
 * so the lookup fails and avrdude is told where its configuration lies (-C). */
#include "whereami.h"

int wai_getExecutablePath(char* out, int capacity, int* dirname_length) {
    (void)out;
    (void)capacity;
    (void)dirname_length;
    return -1;
}

int wai_getModulePath(char* out, int capacity, int* dirname_length) {
    (void)out;
    (void)capacity;
    (void)dirname_length;
    return -1;
}
