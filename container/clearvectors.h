// CLEARVECTORS(): zeroes every SSE register, for the end of aesni.cpp's and shani.cpp's entry
// points, whose round keys and message words would otherwise stay in the registers after return.
#pragma once

#if defined(__x86_64__)
// A register XORed with itself is zero whatever it held, so no operand is needed. The clobber list
// tells the compiler that all sixteen registers change: a value it still needs is kept elsewhere
// across the macro, so a register added to the text must be added there too. The doubled percent
// signs are the escape that asm with operand sections requires.
#define CLEARVECTORS()                                                                             \
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"           \
                 "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"           \
                 "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"           \
                 "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"       \
                 "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"     \
                 "pxor %%xmm15, %%xmm15" ::                                                        \
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",     \
                       "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15")
#else
// Outside 64-bit mode x86 code can name only xmm0 to xmm7, so the longer list above would not
// assemble here.
#define CLEARVECTORS()                                                                             \
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"           \
                 "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"           \
                 "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7" ::                                   \
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7")
#endif
