int a;
/**Mark here pb */
int b;
/**Mark x below */
int c;
