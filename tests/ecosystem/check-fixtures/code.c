/**Mark below start */
/* The queue,
   kept in order */
int queue;
// scrivel-check: ignore part-mismatch
/**Mark loop below fill */
queue = 1;
/**Mark call below put */ /* scrivel-check: ignore target-in-comment */
queue = 2;
