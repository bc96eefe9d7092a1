/* fuse3/fuse_log.h - <fuse3/fuse_log.h>, for the programs that
 * include it so: it forwards to fuse_log.h, so the two cannot differ. */
#include "../fuse_log.h"
