{$note before}
{$stop}
{$note after}
begin
end.
