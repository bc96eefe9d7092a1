/* fuse3/fuse_lowlevel.h - <fuse3/fuse_lowlevel.h>, for the programs that
 * include it so: it forwards to fuse_lowlevel.h, so the two cannot differ. */
#include "../fuse_lowlevel.h"
