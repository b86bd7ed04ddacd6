#pragma once
// Where the program is put together. Every hook a lower layer leaves open is set here, in the
// order below, and nowhere else: never by a static initialiser, a constructor or a first use.
// The client (`tuka`), the command-line client, the application delegate's launch and every
// test that links the client call it; calling it again sets the same hooks again.
// Main thread, before the application launches.
void installServices();
