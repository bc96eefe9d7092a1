/* fuse3/fuse_opt.h - <fuse3/fuse_opt.h>, for the programs that
 * include it so: it forwards to fuse_opt.h, so the two cannot differ. */
#include "../fuse_opt.h"
