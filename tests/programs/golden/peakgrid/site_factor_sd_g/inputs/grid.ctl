Golden: Sd and pga in g on a site of 620 m/s relative to 760 m/s
site.sum
!text 3
!text 4
!text 5
rock.params
!stem: only its first 4 characters name the tables
  site-factor
!V1, V2
 760.0 620.0
!maglow, dmag, nmag
 4.5 1.25 3
!rlow, rhigh, ndist
 2.0 200.0 3
!g units
 1
!i_type_rs
 0
!damp, nper
 0.02 4
!periods
 0.0
 0.05
 1.0
 3.0
 -1.0
