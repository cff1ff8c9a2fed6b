/* The runtime that clang-16's lowering of setjmp and longjmp to WebAssembly
 * exceptions calls (-mllvm -wasm-enable-sjlj).
 *
 * A function that calls setjmp keeps a table of (id, label) pairs; each
 * setjmp call gets a fresh id, stored in the first word of its jmp_buf, and
 * records the code label to resume at. longjmp throws the jmp_buf and value
 * as a WebAssembly exception with the C longjmp tag; every function with a
 * table catches it, looks the id up in its own table and either resumes at
 * the label or throws it on. */
#include <stdint.h>
#include <stdlib.h>

struct SetjmpEntry {
  uintptr_t id;
  uint32_t label;
};

/* The lowering passes a second result through this slot (one thread). */
static uint32_t temp_ret0;

void setTempRet0(uint32_t value) { temp_ret0 = value; }
uint32_t getTempRet0(void) { return temp_ret0; }

static uintptr_t last_setjmp_id;

/* Records the label of a setjmp call in the table of `size` entries (ended
 * by an id of 0), growing it when it is full. The table's new size is the
 * second result. */
struct SetjmpEntry *saveSetjmp(uintptr_t *env, uint32_t label, struct SetjmpEntry *table, uint32_t size) {
  *env = ++last_setjmp_id;
  for (;;) {
    for (uint32_t i = 0; i < size; ++i) {
      if (table[i].id == 0) {
        table[i].id = *env;
        table[i].label = label;
        table[i + 1].id = 0;
        setTempRet0(size);
        return table;
      }
    }
    struct SetjmpEntry *grown = realloc(table, sizeof(struct SetjmpEntry) * (2 * (size_t)size + 1));
    if (grown == NULL) abort();
    table = grown;
    size *= 2;
  }
}

/* The label recorded for a setjmp id, or 0 when the id is not in the table
 * (the longjmp goes to a caller further up). */
uint32_t testSetjmp(uintptr_t id, struct SetjmpEntry *table, uint32_t size) {
  for (uint32_t i = 0; i < size && table[i].id != 0; ++i) {
    if (table[i].id == id) return table[i].label;
  }
  return 0;
}

struct LongjmpArgs {
  void *env;
  int val;
};
static struct LongjmpArgs longjmp_args;

void __wasm_longjmp(void *env, int val) {
  /* setjmp never returns 0 after a longjmp. */
  longjmp_args.env = env;
  longjmp_args.val = val == 0 ? 1 : val;
  __builtin_wasm_throw(1, &longjmp_args);
}
