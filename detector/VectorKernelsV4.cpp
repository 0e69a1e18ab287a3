// The vector kernels compiled for x86-64-v4 (AVX-512): sixteen lanes.
#define VISTREL_KERNEL_SET 4
#define VISTREL_KERNEL_TARGET "arch=x86-64-v4"
#define VISTREL_KERNEL_NAMESPACE kernels_v4
#define VISTREL_KERNEL_LANES 16
#define VISTREL_KERNEL_ROW_VECTORS 8
#define VISTREL_KERNEL_GROUP_VECTORS 4
#include "VectorKernelBodies.h"
