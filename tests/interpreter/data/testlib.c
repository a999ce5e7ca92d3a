/* Functions that the interpreter's tests call as external functions. */
#include <errno.h>
#include <string.h>

int kx_add(int a, int b) { return a + b; }

/* A 16-bit parameter followed by others: each must arrive in its own slot. */
int kx_mix(short a, int b, int c) { return a * 10000 + b * 100 + c; }

void kx_inc(int *p) { *p += 1; }

int kx_len(const char *s) { return (int)strlen(s); }

int kx_is_even(int n) { return (n % 2) == 0 ? 0x101 : 0x100; }

unsigned kx_wide(void) { return 0x12345u; }

int kx_fail(int code) {
  errno = code;
  return -1;
}
