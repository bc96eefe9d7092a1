/* fuse3/fuse_common.h - <fuse3/fuse_common.h>, for the programs that
 * include it so: it forwards to fuse_common.h, so the two cannot differ. */
#include "../fuse_common.h"
