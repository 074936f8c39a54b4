--  A small Ada body with marks of every kind.
---Mark above too_early
package body Queue is

   ---Mark subprogram below push
   procedure Push (Q : in out Queue_T; X : Integer) is
   begin
      Q.Last := Q.Last + 1;
      Q.Items (Q.Last) := X;
   end Push;

   ---Mark loop below spanning drain drain,all
   procedure Drain (Q : in out Queue_T) is
   begin
      while Q.Last > 0 loop
         ---Mark loop above this while_loop
         Q.Last := Q.Last - 1;
      end loop;
   end Drain;

   ---Mark call here line drained
end Queue;
