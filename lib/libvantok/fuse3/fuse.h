/* fuse3/fuse.h - <fuse3/fuse.h>, for the programs that
 * include it so: it forwards to fuse.h, so the two cannot differ. */
#include "../fuse.h"
