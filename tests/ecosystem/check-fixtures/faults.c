/**Mark lopp below outer */
int x;
/** Mark loop below spaced */
for (;;) {}
/**mark loop below lower */
/**Mark loop below */
    f(); /**Mark here trailing */
// /**Mark call below in_cxx */
/**Mark loop below outer */
for (;;) {}
/**Mark here y*/
/**Mark above below m */
/* bookmark */
/* Marks are set here */
/**Mark x below */
