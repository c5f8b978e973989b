/* Build tool: sets the CheckSum field of a PE image's optional header as the system's
   CheckSumMappedFile computes it (16-bit words summed with the carry folded back, the field itself
   counted as zero, plus the file's length), so that a program cut short or damaged no longer
   matches its own header. Runs on the build machine after the link; the sum is a function of the
   bytes alone, so the build stays reproducible. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pechecksum program.exe\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "r+b");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    unsigned char* b = size > 0x40 ? malloc((size_t)size + 1) : NULL;
    fseek(f, 0, SEEK_SET);
    if (!b || fread(b, 1, (size_t)size, f) != (size_t)size) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    unsigned long pe =
        b[0x3C] | b[0x3D] << 8 | (unsigned long)b[0x3E] << 16 | (unsigned long)b[0x3F] << 24;
    unsigned long field = pe + 24 + 64;
    if (b[0] != 'M' || b[1] != 'Z' || field + 4 > (unsigned long)size || b[pe] != 'P' ||
        b[pe + 1] != 'E') {
        fprintf(stderr, "%s: not a PE image\n", argv[1]);
        return 1;
    }
    b[field] = b[field + 1] = b[field + 2] = b[field + 3] = 0;
    b[size] = 0; /* an odd last byte is a word with a zero high byte */
    unsigned long sum = 0;
    for (long i = 0; i < size; i += 2) {
        sum += b[i] | b[i + 1] << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = ((sum & 0xFFFF) + (sum >> 16)) + (unsigned long)size;
    unsigned char out[4] = {sum & 0xFF, sum >> 8 & 0xFF, sum >> 16 & 0xFF, sum >> 24 & 0xFF};
    if (fseek(f, (long)field, SEEK_SET) != 0 || fwrite(out, 1, 4, f) != 4 || fclose(f) != 0) {
        fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    free(b);
    return 0;
}
