/* A small C file with marks of every kind. */
#include <stdio.h>

/**Mark subprogram below sum_of_squares */
static long sum_of_squares(const int *values, int count)
{
    long total = 0;
    /**Mark loop below squares */
    for (int i = 0; i < count; ++i) {
        total += (long)values[i] * values[i];
    }
    /**Mark loop above containing squares_body */
    return total;
}

int main(void)
{
    int values[] = {1, 2, 3};
    /**Mark call below first_call "the,call" */
    long result = sum_of_squares(values, 3);
    printf("%ld\n", result);
    /**Mark here printed */
    return 0;
}
/**Mark below after_the_end */
