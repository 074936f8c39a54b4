procedure Faults is
   X : Integer := 0;
begin
   --- Mark here spaced
   ---MARK here upper
   --Mark here two
   X := 1; ---Mark here after
   -- Mark the entry as read
   ---Mark here ok
   null;
end Faults;
