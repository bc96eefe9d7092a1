/* fuse3/vantok.h - <fuse3/vantok.h>, for the programs that
 * include it so: it forwards to vantok.h, so the two cannot differ. */
#include "../vantok.h"
