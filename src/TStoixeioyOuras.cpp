/*
 * Ties the queue's element to its text form by handing reading and writing to StreamText.
 */
#include "TStoixeioyOuras.h"

#include "StreamText.h"

void TSoura_setValue(TSoura* target, TSoura value) { *target = value; }

int TSoura_readValue(std::istream& in, TSoura* target) { return readDecimal(in, target); }

int TSoura_writeValue(std::ostream& out, TSoura value) { return writeDecimal(out, value); }
