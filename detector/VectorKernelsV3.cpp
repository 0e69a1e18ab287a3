// The vector kernels compiled for x86-64-v3 (AVX2 and FMA): eight lanes.
#define VISTREL_KERNEL_SET 3
#define VISTREL_KERNEL_TARGET "arch=x86-64-v3"
#define VISTREL_KERNEL_NAMESPACE kernels_v3
#define VISTREL_KERNEL_LANES 8
#define VISTREL_KERNEL_ROW_VECTORS 8
#define VISTREL_KERNEL_GROUP_VECTORS 2
#include "VectorKernelBodies.h"
