/**Mark here bom */
int a;
