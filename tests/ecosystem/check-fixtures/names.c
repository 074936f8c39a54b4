/**Mark here Ã©tÃ© é é */
int a; /**Mark here Ã© */
