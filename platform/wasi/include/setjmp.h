/* setjmp and longjmp for wasm32-wasi, whose C library has none. Compiled
 * with -mexception-handling -mllvm -wasm-enable-sjlj, clang turns every call
 * of setjmp and longjmp into WebAssembly exception handling and calls into
 * the small runtime of platform/wasi/setjmp_runtime.c. libpng and the JPEG
 * reader's error handler use them to leave a decoder that meets bad data. */
#ifndef KALV_WASI_SETJMP_H
#define KALV_WASI_SETJMP_H

#ifdef __cplusplus
extern "C" {
#endif

/* The first word holds the setjmp call's id; the rest is room to spare. */
typedef unsigned long jmp_buf[8];

int setjmp(jmp_buf env) __attribute__((returns_twice));
void longjmp(jmp_buf env, int val) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
