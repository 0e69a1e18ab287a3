// The vector kernels compiled for the baseline x86-64 instruction set (SSE2): eight lanes, held in two registers.
#define VISTREL_KERNEL_SET 0
#define VISTREL_KERNEL_NAMESPACE kernels_baseline
#define VISTREL_KERNEL_LANES 8
#define VISTREL_KERNEL_ROW_VECTORS 4
#define VISTREL_KERNEL_GROUP_VECTORS 1
#include "VectorKernelBodies.h"
